#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "files/WebFile.h"
#include "model/Editor.h"
#include "model/Web.h"
#include "support/WebWorld.h"

namespace tarnel::test {

// The texts of the messages of the entries a reading skipped, in their order.
inline std::vector<std::string> SkipTexts(const ReadOutcome& r) {
  std::vector<std::string> texts;
  for (const SkippedEntry& s : r.Skipped) texts.push_back(s.Message.Text);
  return texts;
}

// A web with the editor over it, with helpers to build a web and to read text as a file.
class FilesTest : public ::testing::Test, protected WebWorld {
 protected:
  std::string Write(float height = 7410, float width = 8265) const {
    return WriteWebDocument(web, height, width);
  }
  // Empties the web as ClearWeb does and reads the text as the file "plan.xml".
  ReadOutcome Read(std::string_view text) {
    web.Clear();
    web.NodeCounter = 0;
    return ReadWebBytes(text, "plan.xml", ed);
  }
};

}  // namespace tarnel::test
