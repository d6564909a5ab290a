/*
 * Builds JSON text one call at a time into out_. Each value-producing call runs BeforeValue first,
 * which decides on a comma from a stack holding one flag per open container. after_key_ lets the
 * value that follows a key skip that step, since Key already placed the comma. BeginObject and
 * BeginArray push a flag and the End calls pop it, so the caller keeps them balanced and uses Key
 * only inside objects. Keys and strings pass through JsonEscape.
 */
#include "cli/json_writer.h"

#include <array>

namespace kelvoran::cli {

std::string JsonEscape(std::string_view text) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string out;
  out.reserve(text.size() + 2);
  for (const char c : text) {
    // Compared as unsigned so that bytes from 0x80 up, which a signed char would make negative,
    // are not caught by the 0x20 test.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}

void JsonWriter::BeforeValue() {
  // The key already wrote the comma and marked its object as holding a value, so the value that
  // follows only clears the flag.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  // An empty stack means a top-level value, which has nothing before it to separate.
  if (!has_value_.empty()) {
    if (has_value_.back()) {
      out_ += ',';
    }
    has_value_.back() = true;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  has_value_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  out_ += '}';
  // Guarded so that an End with no matching Begin does not pop an empty vector.
  if (!has_value_.empty()) {
    has_value_.pop_back();
  }
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  has_value_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  out_ += ']';
  if (!has_value_.empty()) {
    has_value_.pop_back();
  }
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  out_ += '"';
  out_ += JsonEscape(key);
  out_ += "\":";
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  BeforeValue();
  out_ += '"';
  out_ += JsonEscape(value);
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::Number(int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

std::string JsonWriter::Text() const {
  // The stack is empty again only after every Begin has met its End, or when the document is a
  // single bare value.
  return has_value_.empty() ? out_ + '\n' : out_;
}

}  // namespace kelvoran::cli
