#include "io/output_file.h"

#include <filesystem>

namespace calculator {

bool JsonFormat(const std::string& name)
{
    if (name != "text" && name != "json")
        throw InputError("unknown format '" + name + "' (text or json)");
    return name == "json";
}

std::string ExtensionOf(const std::string& path)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext.size() > 1 ? ext.substr(1) : std::string();
}

bool OutputFile::open(const std::string& path, std::ostream& out, std::ostream& err)
{
    sink_ = &out;
    if (path.empty()) return true;
    file_.open(path, std::ios::binary);
    if (!file_) {
        err << "torus-silhouette: cannot write " << path << '\n';
        return false;
    }
    sink_ = &file_;
    return true;
}

bool OutputFile::finish(std::ostream& err)
{
    sink_->flush();
    if (*sink_) return true;
    err << "torus-silhouette: writing the output failed\n";
    return false;
}

}  // namespace calculator
