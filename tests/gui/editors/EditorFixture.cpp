// The editor tests' temporary installation and prompt hooks.
#include "EditorFixture.h"

namespace tarvik::test {

EditorFixture::EditorFixture() {
    m_main = m_installation.ConnectMain();
    Prompts::SetMessageHook(
        [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages << text;
            return answer;
        });
    Prompts::SetTextHook([this](const QString&, const QString&) { return typedText; });
    Prompts::SetFileHook([this](const Prompts::FileChoice& choice) {
        lastChoice = choice;
        return chosenFile;
    });
}

EditorFixture::~EditorFixture() {
    Prompts::SetMessageHook({});
    Prompts::SetTextHook({});
    Prompts::SetFileHook({});
    m_main.reset();
}

std::string EditorFixture::Column(const std::string& sql) {
    return test::Column(*m_main, sql);
}

std::int64_t EditorFixture::AddCategory(const std::string& name, std::int64_t parent) {
    return m_main->Insert("category", {{"name", name}, {"fid", parent}});
}

std::int64_t EditorFixture::AddRule(std::int64_t taskId, std::int64_t parent, int type,
                                    const std::string& name) {
    return m_main->Insert("rules", {{"tid", taskId},
                                    {"fid", parent},
                                    {"rType", type},
                                    {"rName", name},
                                    {"rlBegin", "<" + name + ">"},
                                    {"rlEnd", "</" + name + ">"},
                                    {"repText", "a□b$x#@#y|"},
                                    {"repChar", "sep-" + name},
                                    {"bUrl", true}});
}

std::int64_t EditorFixture::AddTask(const std::string& name, std::int64_t cid) {
    return m_main->Insert("tasklib", {{"name", name},
                                      {"cid", cid},
                                      {"dUrl", "http://127.0.0.1/list_*.htm"},
                                      {"dUrlb", "1"},
                                      {"dUrle", "3"},
                                      {"info", "line one\nline two"},
                                      {"charset", 1},
                                      {"bFull", false}});
}

} // namespace tarvik::test
