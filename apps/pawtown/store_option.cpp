/*
 * Scans the arguments once, removing each store option it recognises and remembering its path,
 * while the others keep their order.
 */
#include "store_option.h"

std::string take_store_option(Args& args) {
    static const std::string flag = "--store";
    std::string path;
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] == flag && i + 1 < args.size()) {
            path = args[i + 1];
            // The index stays put after an erase, because the next argument has moved into this
            // place.
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i + 2));
        } else if (args[i].size() > flag.size() + 1 && args[i].starts_with(flag + "=")) {
            path = args[i].substr(flag.size() + 1);
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return path;
}
