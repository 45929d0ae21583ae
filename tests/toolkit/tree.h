// Walks a widget tree in tests: every object of one type, in drawing order.
#pragma once

#include <memory>
#include <vector>

#include "toolkit/toolkit.h"

namespace tk::testing {

template <class T>
void collect(const ObjectPtr& root, std::vector<std::shared_ptr<T>>& out) {
  if (!root) return;
  if (auto t = std::dynamic_pointer_cast<T>(root)) out.push_back(t);
  for (const auto& c : root->children()) collect<T>(c, out);
}

template <class T>
std::vector<std::shared_ptr<T>> all(const ObjectPtr& root) {
  std::vector<std::shared_ptr<T>> out;
  collect<T>(root, out);
  return out;
}

}  // namespace tk::testing
