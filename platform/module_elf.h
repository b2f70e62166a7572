// The check of a module file against its own ELF headers before the dynamic loader maps it: a
// file cut short or with a damaged header would otherwise be mapped past its end, and the
// first touch of a missing page ends the process by a signal instead of a refusal.
//
//   std::string why = kp::detail::ModuleHeaderFault(hostPath);
//   if (!why.empty()) ...  // refused: `why` says what is wrong, in the log's words
#pragma once
#include <string>

namespace kp::detail {

// Empty when the file at `host` is a shared object of this build's class, byte order and
// machine whose program headers, loadable segments, dynamic segment and section headers all
// lie inside the file; otherwise why it is not. The file is read through bounded reads only.
std::string ModuleHeaderFault(const std::string& host);

}  // namespace kp::detail
