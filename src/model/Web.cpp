#include "model/Web.h"

namespace tarnel {

void Web::Clear() {
  NodeTable.ForEach([](const NodePtr& n) { n->Cleanup(); });
  LinkTable.ForEach([](const LinkPtr& l) { l->Cleanup(); });
  NodeTable.RemoveAll();
  LinkTable.RemoveAll();
}

bool IsReservedKey(const std::string& key) { return key == kStartKey || key == kFinishKey; }

}  // namespace tarnel
