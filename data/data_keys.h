// The data layer's built-in keys: the archive header key record and the sealed stream's
// constants. Each is a setting of config.cfg with a fixed default (defined in one place,
// data_keys.cpp); archives and sealed files are exchangeable only among installations that
// use the same values. The defaults must never change: stored files rely on them.
//
// config.cfg keys (section/key):
//   archive/header_key  32 hexadecimal digits: the 16-byte header key record
//   seal/tag            3 characters: the tag written at the front of every sealed image
//   seal/order          12 numbers 4..15 separated by commas: sealed header byte order
//   seal/mask           1 byte, hexadecimal: the body mask
//   seal/modulus        a decimal number 1..65535: the checksum modulus
//
// These values are kept apart from the configuration database, so no report dumps them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct KestDataKeys {
    uint8_t archiveHeaderKey[16];
    char sealTag[4];         // three characters and a zero byte
    uint8_t sealOrder[12];   // byte k+4 of a written header comes from plain header byte sealOrder[k]
    uint8_t sealMask;
    uint32_t sealModulus;
};

// The defaults.
const KestDataKeys& KestDefaultDataKeys();
// The values in use. The first call reads config.cfg when nothing loaded or set them yet.
const KestDataKeys& KestGetDataKeys();
void KestSetDataKeys(const KestDataKeys& keys);

// Reads the five settings through `read` (key as "section/name" -> text, empty when absent).
// An absent or malformed value keeps its default. Returns false when any value present was
// malformed (those keep their defaults).
bool KestLoadDataKeys(const std::function<std::string(const char* key)>& read);
// The same, reading config.cfg in the game folder, and naming each malformed value once in
// "log_system.txt" (core/setting_value.h). The first use calls it when nothing loaded or set the
// values yet; tools call it to refuse a malformed value.
bool KestLoadDataKeysFromConfig();
