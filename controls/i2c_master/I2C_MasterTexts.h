#pragma once
// The I2C master control's identity, shared by the control, its page and its tests.
#include "controls/framework/ControlTexts.h"

namespace i2c_master {

// {5DDA4F65-BA85-4666-A876-A99433A516EC}: the control class I2C_Master.
inline constexpr CLSID kClsidI2C_Master{0x5DDA4F65, 0xBA85, 0x4666, {0xA8, 0x76, 0xA9, 0x94, 0x33, 0xA5, 0x16, 0xEC}};
// {31B44EFC-D205-4B6E-8692-7AAEAF2E287D}: its property page Property.
inline constexpr CLSID kClsidI2CPage{0x31B44EFC, 0xD205, 0x4B6E, {0x86, 0x92, 0x7A, 0xAE, 0xAF, 0x2E, 0x28, 0x7D}};

QV_CONTROL_TEXTS(5, 2, 0);

}  // namespace i2c_master
