// The maker's fixed addresses: web pages opened with the desktop's handler and the support mail.
#pragma once

#include "PageFetcher.h"

#include <string_view>

namespace tarvik::MakerLinks {

// The maker's domain sits under example.com, which stays reserved and never reaches a real site.
inline constexpr char HomePage[] = "https://tarvik.example.com/";
inline constexpr char ProductPage[] = "https://tarvik.example.com/wangsou/";
inline constexpr char FeedbackPage[] = "https://tarvik.example.com/feedback/";
inline constexpr char SupportMail[] = "support@tarvik.example.com";
// The fetcher refuses every address on this domain, so the program never gathers its maker.
static_assert(std::string_view(HomePage).find(MakerDomain) != std::string_view::npos);
// The advertisement panel shows a page of our own installation, never a remote one.
inline constexpr char AdvertPage[] = "help/tips.htm";
inline constexpr char HelpPage[] = "help/index.htm";
inline constexpr char Version[] = "1.0";

} // namespace tarvik::MakerLinks
