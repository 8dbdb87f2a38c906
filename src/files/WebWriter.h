#pragma once

#include <cstddef>
#include <string>

#include "model/Web.h"

namespace tarnel {

// WriteWebDocument with the entries split into `parts` ranges of nodes and of links, each
// range printed on a thread of its own (the calling thread takes the first) and the texts
// joined in order. The document is the same for every number of parts; 1 prints everything on
// the calling thread. WriteWebDocument chooses the parts from the web's size and the machine.
std::string WriteWebDocumentInParts(const Web& web, float Height, float Width, std::size_t parts);

}  // namespace tarnel
