#pragma once

#include <cstddef>
#include <string>

#include "model/Web.h"

namespace tarnel {

// WriteWebDocument printed in parts of partSize nodes or links by the calling thread and
// threads - 1 helpers side by side, the parts' texts joined in order. The document is the same
// for every number of threads and every part size. WriteWebDocument chooses the threads from
// the web's size and the machine.
std::string WriteWebDocumentSideBySide(const Web& web, float Height, float Width,
                                       std::size_t threads, std::size_t partSize);

}  // namespace tarnel
