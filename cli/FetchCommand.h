// tarvik-cli fetch: what the page fetcher returns for a URL.
#pragma once

#include "CliCommand.h"

namespace tarvik {

class FetchCommand final : public CliCommand {
public:
    std::string Name() const override { return "fetch"; }
    std::string Help() const override;
    int Execute(const std::vector<std::string>& args, const std::string& appPath) override;
};

} // namespace tarvik
