// A module described in a child process, so that a module that crashes or
// hangs while it is loaded or asked what it is harms only the child: a
// host that scans folders of modules it did not write (a plugin registry
// scan, a list of effects to choose from) goes on with the others.
// POSIX only (fork).
#pragma once

#include <string>

#include "hosting/core/module_description.h"

namespace hosting {

// Loads `path` in a child, describes it there and hands the description
// back. False, with the reason ("it crashed (signal 11) while it was being
// described"), when the child fails or takes longer than `timeoutMs`.
bool describeInChild(const std::string& path, ModuleDescription& out, std::string& why, int timeoutMs = 5000);

// The description as text and back (what the child writes), exposed for tests.
std::string descriptionToText(const ModuleDescription& d);
bool descriptionFromText(const std::string& text, ModuleDescription& out);

}  // namespace hosting
