/*
 * Clears both ends, which breaks the shared_ptr cycle with a node whose Links holds this link.
 */
#include "model/Link.h"

namespace tarnel {

void Link::Cleanup() {
  Nd1.reset();
  Nd2.reset();
}

}  // namespace tarnel
