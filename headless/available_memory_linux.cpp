#include "headless/available_memory.h"

#include <algorithm>
#include <fstream>
#include <string>

namespace varirid {

namespace {

// A number of bytes in a control group's file; nullopt for "max" or a file that is not there.
std::optional<double> bytesIn(const std::string& path) {
    std::ifstream in(path);
    double value = 0;
    if (!(in >> value)) return std::nullopt;
    return value;
}

// The room left under one control group's limit: version 2 names it memory.max, version 1
// memory.limit_in_bytes (with a huge number for none).
std::optional<double> roomIn(const std::string& folder, const char* limitName, const char* usageName) {
    const auto limit = bytesIn(folder + "/" + limitName);
    const auto usage = bytesIn(folder + "/" + usageName);
    if (!limit || !usage || *limit >= 0x1p60) return std::nullopt;
    return std::max(0.0, *limit - *usage);
}

}  // namespace

std::optional<double> availableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kib = 0;
    double available = -1;
    double swap = 0;
    while (meminfo >> key >> kib) {
        if (key == "MemAvailable:") available = kib * 1024;
        if (key == "SwapFree:") swap = kib * 1024;
        meminfo.ignore(256, '\n');
    }
    if (available < 0) return std::nullopt;
    double room = available + swap;

    // The process's control groups, as "id:controllers:path" lines; inside a container the
    // path may not be visible, so the mount's own top folder is asked too.
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::optional<double> limit;
        if (controllers.empty()) {
            for (const std::string& folder : {"/sys/fs/cgroup" + path, std::string("/sys/fs/cgroup")}) {
                if ((limit = roomIn(folder, "memory.max", "memory.current"))) break;
            }
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            for (const std::string& folder : {"/sys/fs/cgroup/memory" + path, std::string("/sys/fs/cgroup/memory")}) {
                if ((limit = roomIn(folder, "memory.limit_in_bytes", "memory.usage_in_bytes"))) break;
            }
        }
        if (limit) room = std::min(room, *limit);
    }
    return room;
}

}  // namespace varirid
