#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/Frame.h"
#include "app/Prompts.h"
#include "app/Selection.h"
#include "model/Editor.h"
#include "model/Grid.h"
#include "model/Web.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"

namespace tarnel::bench {

// The benchmarks build their webs with the tests' fakes for the frame and the prompts: a frame
// that only remembers, and prompts that answer OK or No at once and log what they were asked.
using BenchFrame = test::FakeFrame;
using BenchPrompts = test::FakePrompts;

// A web with everything an Editor needs around it. Not movable (the editor refers to the rest).
struct BenchWeb {
  BenchWeb(float width, float height) : frame(width, height) {}
  BenchWeb(const BenchWeb&) = delete;
  BenchWeb& operator=(const BenchWeb&) = delete;

  Web web;
  Selection state;
  BenchPrompts prompts;
  BenchFrame frame;
  Editor editor{web};

  // Rebuilds "St" and "Fn" at the frame's home positions, as a refresh does.
  void Rebuild() {
    if (editor.AddDummyNodes(ComputeHomePositions(frame.Width(), frame.Height()))) {
      state.ClearSelection();
    }
  }
};

// The main window's outer size at start-up, in twips.
inline constexpr float kWindowWidth = 8265;
inline constexpr float kWindowHeight = 7410;

// The shared benchmark webs. Every one is built through the Editor (InsertNode, links with the
// From node's Length rounded, as the Add Link command makes them) from a fixed seed, is
// loop-free, has "St" and "Fn" rebuilt (AddDummyNodes) and analyses to Done. Keys are numbers
// from "1" up, in NodeTable order.
//
// random32k: 32,765 tasks of lengths 1..9 and 32,000 links between them, loop-free in a
//   random order that is not NodeTable's order; positions on the 500 grid spread over 8 x 8
//   windows (0 ... 66120 x 0 ... 59280 twips; the area has fewer grid points than tasks, so
//   some share a point); the frame is one window of kWindowWidth x kWindowHeight.
// grid181: a 181 x 181 lattice of unit tasks, each linked to its right and lower neighbour;
//   500 twips apart from (500, 500); frame kWindowWidth x kWindowHeight.
// ladder10k: 10,000 diamonds of unit tasks in series (joint -> two tasks -> next joint),
//   30,001 tasks, 40,000 links; frame kWindowWidth x kWindowHeight.
// visible2000: 2,000 tasks of lengths 1..9 with about 3,000 links, all on 500 grid points
//   inside one 1920 x 1080 px window at 96 dpi (frame 28800 x 16200 twips).
std::unique_ptr<BenchWeb> MakeRandom32k(uint32_t seed = 1);
std::unique_ptr<BenchWeb> MakeGrid181();
std::unique_ptr<BenchWeb> MakeLadder10k();
std::unique_ptr<BenchWeb> MakeVisible2000(uint32_t seed = 1);

// A task "hub" at (X, Y), linked to every 16th task of the web up to 2,000 of them: a node whose
// deletion and its undo move many links at once. Returns it.
NodePtr AddHub(BenchWeb& bw, float X, float Y);

// One of the above by its name ("random32k", "grid181", "ladder10k", "visible2000"), or
// nullptr for another name.
std::unique_ptr<BenchWeb> MakeBenchWeb(std::string_view name);

}  // namespace tarnel::bench
