/*
 * Gives each test a painter that needs no screen. The constructor fixes both icon options, swaps
 * in the fixed-cell metrics and maps the DC with y upwards, then Layout places a macro from which
 * L and F look up single icons and flowlines.
 */
#pragma once
// A painter with its own settings and fixed-cell text metrics, and a recording DC mapped as
// a flowchart view, for the painter's tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/FlowPainter.h"
#include "editor/PainterIcons.h"
#include "editor/TextMetrics.h"
#include "model/ModelHooks.h"
#include "platform/gfx/RecordingDC.h"
#include "support/ApplicationOptions.h"

namespace paintertest {

class PainterTest : public ::testing::Test {
protected:
    PainterTest() : painter(&options), dc(1000, 3000) {
        options.SetDescriptionIcons(0);
        options.SetTextInsideIcons(0);
        painter.SetTextMetrics(&metrics);
        MapAsView(dc);
    }

    void Layout(BVFlowline& macro) { painter.Layout(&macro, kFlowViewIcons, POINT{0, 0}, &dc); }
    // Call Layout first. A missing layout fails the test but returns an empty static one, so the
    // caller's next read has no null to follow.
    const IconLayout& L(const BVCommand* c) {
        const IconLayout* layout = painter.GetIconLayout(c, kFlowViewIcons);
        EXPECT_NE(layout, nullptr);
        static const IconLayout none;
        return layout ? *layout : none;
    }
    const FlowlineLayout& F(const BVFlowline* f) {
        const FlowlineLayout* layout = painter.GetFlowlineLayout(f, kFlowViewIcons);
        EXPECT_NE(layout, nullptr);
        static const FlowlineLayout none;
        return layout ? *layout : none;
    }

    // The painter is given the addresses of options and metrics, so both are declared before it
    // and outlive it.
    ApplicationOptions options;
    FixedCellMetrics metrics{10, 20};
    FlowPainter painter;
    plat::RecordingDC dc;
};

}  // namespace paintertest
