// Where a shared library that holds given code sits, so that a bridge
// loaded by a host program finds the files of its own package relative to
// itself, never by a path of the machine that built it.
#pragma once

#include <string>

namespace hosting {

// The folder (resolved, no "..") of the loaded object that holds
// `address` (a function of the caller's own library); "" when unknown.
std::string folderOfLibraryHolding(const void* address);

// `relative` joined to `folder` and resolved; "" when it does not exist.
std::string resolvedFrom(const std::string& folder, const std::string& relative);

// The first of `candidates` (relative paths separated by ':') that exists
// from `folder`, resolved; "" when none does.
std::string firstResolvedFrom(const std::string& folder, const std::string& candidates);

}  // namespace hosting
