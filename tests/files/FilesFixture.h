#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "files/WebFile.h"
#include "model/Editor.h"
#include "model/Web.h"
#include "app/WindowState.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"
#include "support/WebWorld.h"

namespace tarnel::test {

// A web with its window state, scripted prompts, a frame and the editor over them, with
// helpers to build a web and to read text as a file.
class FilesTest : public ::testing::Test, protected WebWorld {
 protected:
  std::string Write(float height = 7410, float width = 8265) const {
    return WriteWebDocument(web, height, width);
  }
  // Empties the web as ClearWeb does and reads the text as the file "plan.xml".
  ReadResult Read(std::string_view text) {
    web.Clear();
    web.NodeCounter = 0;
    prompts.Forget();
    return ReadWebBytes(text, "plan.xml", ed);
  }
};

}  // namespace tarnel::test
