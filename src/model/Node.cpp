/*
 * Emptying the table drops the node's hold on its links.
 */
#include "model/Node.h"

#include "model/Link.h"

namespace tarnel {

void Node::Cleanup() {
  Links.RemoveAll();
}

}  // namespace tarnel
