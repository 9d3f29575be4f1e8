// Run state kept beside the subsystem that uses it. A run_record<T> is a T
// that reset_records() puts back to T{} at the start of every run, like the
// named records, so a second run through one loaded library starts clean.
//
//   struct scan_state { int count = 0; std::vector<entry> entries; };
//   run_record<scan_state> scan;
//
// Records defined elsewhere (inline header records) join the reset with
// reset_with_records(record).
#pragma once

namespace vk {

namespace detail {
using run_reset_fn = void (*)(void*);
// Adds one reset, called by reset_records() with target. Safe during static
// initialisation.
void add_run_reset(run_reset_fn reset, void* target);
template <typename T>
void reset_to_initial(void* target) {
  *static_cast<T*>(target) = T{};
}
}  // namespace detail

template <typename T>
struct run_record : T {
  run_record() { detail::add_run_reset(&detail::reset_to_initial<T>, static_cast<T*>(this)); }
  using T::operator=;
  run_record(const run_record&) = delete;
  run_record& operator=(const run_record&) = delete;
};

// Makes reset_records() reset record to T{}; returns true so that it can
// initialise a namespace-scope flag.
template <typename T>
bool reset_with_records(T& record) {
  detail::add_run_reset(&detail::reset_to_initial<T>, &record);
  return true;
}

}  // namespace vk
