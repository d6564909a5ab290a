// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's private messages: a number and a 32-bit tag. A message
// whose tag is not its own does nothing, so a stray number from elsewhere
// cannot trigger anything. Within the process they travel as queued Qt events
// (app_shell.h); between instances over the instance socket (instance_channel.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "text/language.h"

namespace kelvoran::app {

struct PrivateMessage {
  uint32_t number = 0;
  uint32_t tag = 0;
  uint32_t param = 0;  // UM_LANGUAGE: the language slot; 0 for all others

  friend bool operator==(const PrivateMessage&, const PrivateMessage&) = default;
};

// Four letters read as one big-endian 32-bit number: 'LANG' -> 0x4C414E47.
constexpr uint32_t FourLetterTag(const char (&letters)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(letters[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(letters[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(letters[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(letters[3]));
}

struct MessageDefinition {
  uint32_t number;
  uint32_t tag;
  bool tag_checked;   // false: the message acts whatever its tag
  bool from_outside;  // other processes may send it through the instance socket
  const char* name;
};

// clang-format off
inline constexpr MessageDefinition kUmKill         {0x4D4B, 0x4C4C494B, true,  true,  "UM_KILL"};
inline constexpr MessageDefinition kUmOpen         {0x5350, 0x4F50454E, true,  true,  "UM_OPEN"};
inline constexpr MessageDefinition kUmInit         {0x4D4E, 0x494E4954, true,  false, "UM_INIT"};
inline constexpr MessageDefinition kUmProfileReload{0x5452, 0x50524F46, true,  false, "UM_PROFILE_RELOAD"};
inline constexpr MessageDefinition kUmGkeyRefresh  {0x5045, 0x004C4544, true,  true,  "UM_GKEY_REFRESH"};
inline constexpr MessageDefinition kUmCloseEditors {0x4753, 0,          false, false, "UM_CLOSE_EDITORS"};
inline constexpr MessageDefinition kUmLanguage     {0x5041, FourLetterTag("LANG"), true, false, "UM_LANGUAGE"};
// clang-format on

inline constexpr std::array<MessageDefinition, 7> kPrivateMessages = {
    kUmKill, kUmOpen, kUmInit, kUmProfileReload, kUmGkeyRefresh, kUmCloseEditors, kUmLanguage};

// The message as its sender builds it, tag included.
constexpr PrivateMessage MakeMessage(const MessageDefinition& definition, uint32_t param = 0) {
  return PrivateMessage{definition.number, definition.tag, param};
}

// The definition of a known number, nullopt for any other number.
constexpr std::optional<MessageDefinition> FindMessage(uint32_t number) {
  for (const auto& definition : kPrivateMessages) {
    if (definition.number == number) {
      return definition;
    }
  }
  return std::nullopt;
}

// True when the message is known and carries its own tag (or needs none).
constexpr bool IsActionable(const PrivateMessage& message) {
  const auto definition = FindMessage(message.number);
  return definition && (!definition->tag_checked || definition->tag == message.tag);
}

// True for the few messages another process may send; the rest stay internal.
constexpr bool IsAcceptedFromOutside(const PrivateMessage& message) {
  const auto definition = FindMessage(message.number);
  return definition && definition->from_outside && IsActionable(message);
}

// The number of language slots; UM_LANGUAGE clamps anything beyond to slot 0.
inline constexpr uint32_t kLanguageSlotCount = text::kSupportedLanguages.size();
constexpr uint32_t ClampLanguageSlot(uint32_t slot) {
  return slot < kLanguageSlotCount ? slot : 0;
}

}  // namespace kelvoran::app
