// Making the main tables on the server given by --db, TARVIK_DB or the options file, in one
// transaction; a server that already has them is left as it is.
#include "InitCommand.h"

#include "AppSettings.h"
#include "DbUnavailable.h"
#include "ServerSchema.h"
#include "TConn.h"

#include <iostream>

namespace tarvik {

std::string InitCommand::Help() const {
    return "用法：tarvik-cli --db postgresql://用户@主机:端口/数据库名 init\n"
           "在 PostgreSQL 数据库服务器上建立主表（任务、规则、分类和任务设置，列与\n"
           "data/main.mdb 相同），已有时不作改动。全部表在一个事务中建立：失败时服务器上\n"
           "什么也不留下，退出状态为 3。地址也可由环境变量 TARVIK_DB 或 data/option.ini 中\n"
           "[Database] 的 Url 给出；程序第一次使用服务器时也会自动建立主表。\n"
           "每个任务的数据和网址在它自己的表 task_<编号>_data 和 task_<编号>_urls 中。\n";
}

int InitCommand::Execute(const std::vector<std::string>& args, const std::string& appPath) {
    if (!args.empty()) {
        return UsageError("init 不需要参数");
    }
    const std::string& url = AppSettings::Global().DatabaseUrl();
    if (url.empty()) {
        return UsageError("init 需要数据库服务器：请给出 --db 地址或设置环境变量 TARVIK_DB");
    }
    try {
        const auto server = DbConnection::Create(TConn::MainConnectionText(appPath, url));
        server->Open();
        const bool made = ServerSchema::EnsureMain(*server, appPath);
        std::cout << (made ? "已在数据库服务器上建立主表。" : "数据库服务器上已有主表，未作改动。")
                  << "\n";
    } catch (const DbUnavailable& error) {
        return ServerFailure(error);
    } catch (const DbError& error) {
        return ServerFailure(DbUnavailable(
            std::string("cannot make the main tables: ") + error.what(), TConn::MainTablesFailed));
    }
    return ExitCode::Ok;
}

} // namespace tarvik
