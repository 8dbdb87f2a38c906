#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnalysisFixture.h"
#include "LiteralSearch.h"
#include "analysis/Analysis.h"
#include "model/Numbers.h"

namespace tarnel::test {
namespace {

// One single-mode PSPLIB instance: jobs 1 ... n with their durations and successors.
struct Instance {
  std::vector<int> duration;                 // by job - 1
  std::vector<std::vector<int>> successors;  // by job - 1
};

bool ReadInstance(const std::string& path, Instance& inst) {
  std::ifstream in(path);
  std::string line;
  std::size_t jobs = 0;
  while (std::getline(in, line)) {
    if (line.rfind("jobs (incl. supersource/sink )", 0) == 0) {
      jobs = std::stoul(line.substr(line.find(':') + 1));
    } else if (line.rfind("PRECEDENCE RELATIONS:", 0) == 0) {
      std::getline(in, line);  // column names
      inst.successors.resize(jobs);
      for (std::size_t i = 0; i < jobs && std::getline(in, line); ++i) {
        std::istringstream row(line);
        int job = 0, modes = 0, count = 0;
        row >> job >> modes >> count;
        if (job != static_cast<int>(i) + 1) return false;
        for (int s = 0, succ = 0; s < count && row >> succ; ++s) {
          inst.successors[i].push_back(succ);
        }
      }
    } else if (line.rfind("REQUESTS/DURATIONS:", 0) == 0) {
      std::getline(in, line);  // column names
      std::getline(in, line);  // dashes
      inst.duration.resize(jobs);
      for (std::size_t i = 0; i < jobs && std::getline(in, line); ++i) {
        std::istringstream row(line);
        int job = 0, mode = 0;
        row >> job >> mode >> inst.duration[i];
        if (job != static_cast<int>(i) + 1) return false;
      }
    }
  }
  return jobs > 0 && inst.duration.size() == jobs && inst.successors.size() == jobs;
}

struct Published {
  std::string file;
  int mpmTime = 0;
};

std::vector<Published> PublishedTimes() {
  std::ifstream in(std::string(TARNEL_PSPLIB) + "/mpm_times.tsv");
  std::vector<Published> rows;
  std::string line;
  std::getline(in, line);  // file, jobs, mpm_time
  while (std::getline(in, line)) {
    std::istringstream row(line);
    Published p;
    int jobs = 0;
    if (row >> p.file >> jobs >> p.mpmTime) rows.push_back(p);
  }
  return rows;
}

// The longest path from n on to "Fn", each link counted with its length; memoised.
int Tail(const Node* n, const Node* finish, std::map<const Node*, int>& memo) {
  if (n == finish) return 0;
  const auto found = memo.find(n);
  if (found != memo.end()) return found->second;
  int longest = 0;
  n->Links.ForEach([&](const LinkPtr& l) {
    longest = std::max(longest, static_cast<int>(l->Length) + Tail(l->Nd2.get(), finish, memo));
  });
  return memo[n] = longest;
}

// The floats of a network with whole lengths: never negative, free float within total float,
// 0 at both ends of every critical link, and 0 exactly on the tasks that lie on a longest path
// from "St" to "Fn".
void ExpectFloatsOfTheLongestPaths(const Web& web) {
  const Node* finish = web.FinishNode().get();
  ASSERT_TRUE(web.Times(*finish));
  const int length = web.Times(*finish)->EarlyStart;
  std::map<const Node*, int> memo;
  web.NodeTable.ForEach([&](const NodePtr& n) {
    ASSERT_TRUE(web.Times(*n)) << n->Key;
    const TaskTimes t = *web.Times(*n);
    EXPECT_EQ(t.EarlyStart, web.Distance(*n)) << n->Key;
    EXPECT_GE(t.TotalFloat, 0) << n->Key;
    EXPECT_GE(t.FreeFloat, 0) << n->Key;
    EXPECT_LE(t.FreeFloat, t.TotalFloat) << n->Key;
    const bool onALongestPath = t.EarlyStart + Tail(n.get(), finish, memo) == length;
    EXPECT_EQ(t.TotalFloat == 0, onALongestPath) << n->Key;
  });
  web.LinkTable.ForEach([&](const LinkPtr& l) {
    if (!web.Critical(*l)) return;
    EXPECT_EQ(web.Times(*l->Nd1)->TotalFloat, 0) << l->Key;
    EXPECT_EQ(web.Times(*l->Nd2)->TotalFloat, 0) << l->Key;
  });
}

// Every network of the library, each job a task of its duration and each precedence a link:
// the finish node's distance is the published critical path length, and the fields agree
// with the literal search wherever it finishes within its cap; the floats follow the longest
// paths.
TEST_F(AnalysisTest, PsplibNetworksHaveTheirPublishedLength) {
  const std::vector<Published> rows = PublishedTimes();
  ASSERT_EQ(rows.size(), 1560u);
  int compared = 0;
  for (const Published& p : rows) {
    SCOPED_TRACE(p.file);
    Instance inst;
    ASSERT_TRUE(ReadInstance(std::string(TARNEL_PSPLIB) + "/" + p.file, inst));
    web.Clear();
    for (std::size_t j = 0; j < inst.duration.size(); ++j) {
      ed.InsertNode(0, 0, std::to_string(j + 1), static_cast<float>(inst.duration[j]));
    }
    for (std::size_t j = 0; j < inst.successors.size(); ++j) {
      const NodePtr from = N(std::to_string(j + 1));
      for (int s : inst.successors[j]) {
        ASSERT_EQ(ed.AddLink(from, N(std::to_string(s)), inst.duration[j]),
                  LinkResult::Added);
      }
    }
    Rebuild();
    Fields want;
    const std::optional<AnalysisResult> literal = LiteralAnalyseWeb(web, 1 << 16, &want);
    ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
    EXPECT_EQ(web.Distance(*N("Fn")), p.mpmTime);
    ExpectFloatsOfTheLongestPaths(web);
    if (literal) {
      ++compared;
      EXPECT_EQ(*literal, AnalysisResult::Done);
      const Fields got = TakeFields(web);
      EXPECT_EQ(got, want) << FirstDifference(web, want, got);
    }
    if (HasFailure()) return;
  }
  EXPECT_EQ(compared, 1560);  // the literal search finishes on all of them
}

}  // namespace
}  // namespace tarnel::test
