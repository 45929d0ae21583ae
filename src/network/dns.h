// Times plain A-record queries over UDP to the machine's resolvers and to public DNS services.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace pelloran::network {

inline constexpr int kDNSQueriesPerSet = 5;
inline constexpr std::chrono::milliseconds kDNSQueryPause{50};
inline constexpr std::chrono::milliseconds kDNSQueryTimeout{800};
inline constexpr int kDNSPort = 53;
inline constexpr std::size_t kDNSReceiveBuffer = 512;
// A public service must beat the current resolvers by more than this to be suggested.
inline constexpr double kDNSSuggestionThresholdMS = 5.0;

struct DNSCandidate {
  std::string Provider;              // table name, or "Current (<first server>)"
  std::vector<std::string> Servers;  // dotted IPv4, queried in rotation
  double MedianMS = 0;               // of the answered queries; 0 when none answered
  double FailedPct = 0;              // failed queries / 5, a fraction
};

struct DNSResult {
  DNSCandidate Current;                  // empty when no current resolvers were given
  std::vector<DNSCandidate> Candidates;  // in the order of dnsProviderTable
  std::string Best;                      // fastest answering set; empty when none answered
  std::string SuggestedFix;              // empty when there is no suggestion
};

extern const std::vector<DNSCandidate> dnsProviderTable;
extern const std::vector<std::string> dnsQueryNames;

// Never fails: the error is always absent and the result never null. Blocks until every set
// has been measured.
std::pair<std::shared_ptr<DNSResult>, core::Failure> MeasureDNS(
    const core::Context& ctx, const std::vector<std::string>& currentResolvers);

DNSCandidate benchmarkDNS(const core::Context& ctx, DNSCandidate candidate);
// One timed query; milliseconds with their fraction, 0 on failure.
std::pair<double, core::Failure> timeOneDNSQuery(const core::Context& ctx,
                                                 const std::string& server,
                                                 const std::string& name);
std::string pickBestProvider(const DNSResult& r);
// The fastest answering public set (earliest on a tie), or null.
const DNSCandidate* bestNonCurrent(const DNSResult& r);
// The sentence suggesting the fastest public set; empty when none beats Current by enough.
std::string suggestionFor(const DNSResult& r);

}  // namespace pelloran::network
