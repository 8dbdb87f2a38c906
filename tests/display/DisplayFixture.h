#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Selection.h"
#include "display/Surface.h"
#include "model/Editor.h"
#include "model/Web.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"
#include "support/RecordingSurface.h"
#include "support/WebWorld.h"

namespace tarnel::test {

// A web with the editor around it and a recording surface to draw on.
class DisplayTest : public ::testing::Test, protected WebWorld {
 protected:
  RecordingSurface surface;

  // The calls of one operation since the last Clear.
  std::vector<SurfaceCall> Drawn(const std::string& op) const {
    std::vector<SurfaceCall> out;
    for (const SurfaceCall& c : surface.SinceClear()) {
      if (c.Op == op) out.push_back(c);
    }
    return out;
  }
  // The DrawCircle of a node's disc (radius 160) centred on (x, y), or an empty call.
  SurfaceCall NodeDisc(float x, float y) const {
    SurfaceCall found;
    for (const SurfaceCall& c : Drawn("DrawCircle")) {
      if (c.Args[0] == x && c.Args[1] == y && c.Args[2] == 160 && c.DrawStyle == kSolid) found = c;
    }
    return found;
  }
};

}  // namespace tarnel::test
