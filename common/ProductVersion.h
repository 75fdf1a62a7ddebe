#pragma once

// The product names and version texts the programs show in their version boxes and print for
// --version.
namespace seiran {

inline constexpr char kAnalyzerProductName[] = "セイラン";
inline constexpr char kAnalyzerVersionText[] = "Version 5.40";
inline constexpr char kServerProductName[] = "セイランサーバー";
inline constexpr char kServerVersionText[] = "Version 5.20β";

} // namespace seiran
