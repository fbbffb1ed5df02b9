// A class registration lasts as long as its registering object: a plug-in that is unloaded
// takes its classes out of the registry, leaving no record that points into freed memory.
#include <gtest/gtest.h>

#include <optional>

#include "platform/archive/Object.h"

TEST(ClassRegistrationTest, AClassLeavesTheRegistryWithItsRegistration) {
    static const plat::RuntimeClass record{"ShortLivedClass", 1, nullptr, nullptr};
    static const plat::RuntimeClass sameName{"ShortLivedClass", 2, nullptr, nullptr};
    std::optional<plat::ClassRegistration> registration(std::in_place, &record);
    EXPECT_EQ(plat::RuntimeClass::FromName("ShortLivedClass"), &record);
    {
        // A second class of the same name is not registered, and its end removes nothing.
        plat::ClassRegistration second(&sameName);
        EXPECT_EQ(plat::RuntimeClass::FromName("ShortLivedClass"), &record);
    }
    EXPECT_EQ(plat::RuntimeClass::FromName("ShortLivedClass"), &record);
    registration.reset();
    EXPECT_EQ(plat::RuntimeClass::FromName("ShortLivedClass"), nullptr);
}
