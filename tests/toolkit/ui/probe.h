/*
 * Provides two stateful elements for UI tests: one logs what the framework does to its state, the
 * other shows a child that the test can swap. Elements hold constant configuration, while their
 * states hold what changes and read the configuration through configuration().
 */
#pragma once

// A stateful element that writes its life into a shared log, for the UI tests.

#include <memory>
#include <string>
#include <vector>

#include "toolkit/ui/ui.h"

namespace qv::ui::test {

using Log = std::vector<std::string>;

class Probe final : public StatefulElement {
 public:
  Probe(std::string name, std::shared_ptr<Log> log, ElementPtr child = nullptr, ElementKey key = {})
      : StatefulElement(std::move(key)),
        name(std::move(name)),
        log(std::move(log)),
        child(std::move(child)) {}
  std::shared_ptr<State> createState() const override;
  const std::string name;
  const std::shared_ptr<Log> log;
  const ElementPtr child;
};

class ProbeState final : public StateOf<Probe> {
 public:
  void onAttach() override { write("attach"); }
  ElementPtr build(BuildScope&) override {
    ++builds;
    write("build");
    return configuration().child;
  }
  void onConfigurationChanged(const Element& old) override {
    write("changed from " + static_cast<const Probe&>(old).name);
  }
  void onRemove() override { write("remove"); }

  int builds = 0;
  int value = 0;

 private:
  void write(const std::string& what) {
    configuration().log->push_back(configuration().name + " " + what);
  }
};

// Defined here because ProbeState must be complete before it can be made, and inline because
// several test files include this header.
inline std::shared_ptr<State> Probe::createState() const {
  return std::make_shared<ProbeState>();
}

// Shows whatever the test puts in it.
class Slot final : public StatefulElement {
 public:
  explicit Slot(ElementPtr initial = nullptr) : initial(std::move(initial)) {}
  std::shared_ptr<State> createState() const override;
  const ElementPtr initial;
};

class SlotState final : public StateOf<Slot> {
 public:
  // The initial child is taken only at attachment, so a later Slot with another initial child does
  // not replace what is shown.
  void onAttach() override { child_ = configuration().initial; }
  ElementPtr build(BuildScope&) override { return child_; }
  void put(ElementPtr child) {
    // The assignment runs inside rebuild(), which schedules build(); the new child appears once
    // the test pumps a frame.
    rebuild([&] { child_ = std::move(child); });
  }

 private:
  ElementPtr child_;
};

inline std::shared_ptr<State> Slot::createState() const {
  return std::make_shared<SlotState>();
}

}  // namespace qv::ui::test
