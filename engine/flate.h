// Placeholder until the Flate layer lands.
#pragma once
#include <string>
namespace kestrane {
std::string DeflateString(const std::string& data);
std::string InflateString(const std::string& data);
}  // namespace kestrane
