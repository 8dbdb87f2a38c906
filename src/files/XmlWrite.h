#pragma once

#include <pugixml.hpp>

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

namespace tarnel {

// What the writers of XML files share.

// pugixml gives an empty node, or false, when it has no memory for what it is asked to add.
inline pugi::xml_node Checked(pugi::xml_node n) {
  if (!n) throw std::bad_alloc();
  return n;
}

// A child element name of parent holding text.
inline void AddText(pugi::xml_node parent, const char* name, std::string_view text) {
  if (!Checked(parent.append_child(name)).text().set(text.data(), text.size())) {
    throw std::bad_alloc();
  }
}

// Appends the saved document to a string. pugixml writes a carriage return in a text as it
// stands, which any XML parser reads back as a line feed; written as a character reference it
// reads back as itself. Nothing else of a document holds that byte.
class DocumentWriter : public pugi::xml_writer {
 public:
  explicit DocumentWriter(std::string& out) : out_(out) {}
  void write(const void* data, std::size_t size) override {
    const std::string_view bytes(static_cast<const char*>(data), size);
    std::size_t from = 0;
    for (std::size_t cr = bytes.find('\r'); cr != std::string_view::npos;
         cr = bytes.find('\r', from)) {
      out_.append(bytes.substr(from, cr - from)).append("&#13;");
      from = cr + 1;
    }
    out_.append(bytes.substr(from));
  }

 private:
  std::string& out_;
};

}  // namespace tarnel
