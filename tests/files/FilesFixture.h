#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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
  ReadOutcome Read(std::string_view text, const Progress& progress = {}) {
    web.Clear();
    web.NodeCounter = 0;
    return ReadWebBytes(text, "plan.xml", ed, progress);
  }
};

// The bytes of a file, and a file made of bytes.
inline std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
inline void Put(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A FilesTest with a fresh folder of its own, removed afterwards.
class FolderTest : public FilesTest {
 protected:
  std::filesystem::path folder;
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "tarnel-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    folder = name;
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // The names in a folder, sorted.
  std::vector<std::string> Listing(const std::filesystem::path& dir) const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace tarnel::test
