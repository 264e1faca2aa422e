// Files the unit tests make in the system's temporary folder.
#pragma once

#include <filesystem>
#include <string>

// A path there that no other run of the tests takes at the same time:
// builds on one machine run their suites side by side (CI builds every
// package at once). `name` ends it, for whoever finds one left behind.
std::filesystem::path UniqueTempPath(const std::string& name);
