// The configuration rows' access to their settings: values of the scenario player's global
// node by path. Reading creates nothing (a missing value, or one of another type, reads as 0
// or ""), so showing a page leaves the stored data as it was; writing creates the value.
#pragma once
#include <cstdint>
#include <string>

int32_t AvgCfgReadLong(const std::string& key);
std::string AvgCfgReadString(const std::string& key);
void AvgCfgWriteLong(const std::string& key, int32_t value);
void AvgCfgWriteString(const std::string& key, const std::string& value);
