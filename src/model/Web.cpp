#include "model/Web.h"

namespace tarnel {

void Web::Clear() {
  NodeTable.ForEach([](const NodePtr& n) { n->Cleanup(); });
  LinkTable.ForEach([](const LinkPtr& l) { l->Cleanup(); });
  NodeTable.RemoveAll();
  LinkTable.RemoveAll();
  Order.Clear();
}

bool IsReservedKey(const std::string& key) {
  return key == kStartKey || key == kFinishKey;
}

bool IsReservedTaskKey(const std::string& key) {
  const std::string start = kStartKey, finish = kFinishKey;
  return IsReservedKey(key) || key.starts_with(start + "-") || key.starts_with(finish + "-") ||
         key.ends_with("-" + start) || key.ends_with("-" + finish);
}

}  // namespace tarnel
