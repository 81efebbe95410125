/*
 * Runs a cycle of a link dump, an address dump and then idle, and applies updates to the table in
 * every phase. The cycle advances only on the end of the latest request, and synced_ becomes true
 * when the address dump ends with no restart wanted. Until then nextReport() gives nothing, so a
 * half-read table is not reported.
 */
#include "platform/linux/connectivity_tracker.h"

#include <linux/rtnetlink.h>

#include <variant>

namespace qv::platform {

DumpRequest ConnectivityTracker::start() {
  table_.clear();
  synced_ = false;
  resyncWanted_ = false;
  phase_ = Phase::links;
  return request(RTM_GETLINK);
}

std::optional<DumpRequest> ConnectivityTracker::lostEvents() {
  synced_ = false;
  if (phase_ == Phase::idle) return start();
  // A dump is running and a second one would be refused: start over when it ends.
  resyncWanted_ = true;
  return std::nullopt;
}

ConnectivityTracker::Outcome ConnectivityTracker::handle(const rtnl::Decoded& decoded) {
  Outcome outcome;
  // The running dump is left to finish; its end then starts the cycle over instead of advancing
  // it.
  if (decoded.dumpInterrupted && phase_ != Phase::idle) resyncWanted_ = true;
  for (const auto& event : decoded.events) {
    if (const auto* link = std::get_if<rtnl::LinkUpdate>(&event)) {
      table_.apply(*link);
    } else if (const auto* address = std::get_if<rtnl::AddressUpdate>(&event)) {
      table_.apply(*address);
    } else if (const auto* done = std::get_if<rtnl::DumpDone>(&event)) {
      // The end of an earlier request must not advance the cycle: with request 3 outstanding, an
      // end numbered 2 is passed over.
      if (phase_ == Phase::idle || done->sequence != sequence_) continue;
      if (resyncWanted_) {
        outcome.request = start();
      } else if (phase_ == Phase::links) {
        phase_ = Phase::addresses;
        outcome.request = request(RTM_GETADDR);
      } else {
        phase_ = Phase::idle;
        synced_ = true;
      }
    } else if (const auto* failed = std::get_if<rtnl::RequestFailed>(&event)) {
      if (phase_ == Phase::idle || failed->sequence != sequence_) continue;
      phase_ = Phase::idle;
      outcome.failure = failed->error;
      return outcome;
    }
  }
  return outcome;
}

std::optional<ConnectivityReport> ConnectivityTracker::nextReport() {
  if (!synced_) return std::nullopt;
  // start() leaves the filter alone, so a full reread that finds the same state sends no second
  // report.
  return filter_.next(table_.report());
}

DumpRequest ConnectivityTracker::request(std::uint16_t type) {
  return {type, ++sequence_};
}

}  // namespace qv::platform
