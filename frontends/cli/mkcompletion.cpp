// tovrel-mkcompletion TEMPLATE OUT: writes tovrel-cli's bash completion, the
// template with the options and subcommands of tovrel-cli's table filled in
// (completion.h). Run at build time; refuses, and fails the build, when the
// table disagrees with itself or with the program.
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "commandtable.h"
#include "completion.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tovrel-mkcompletion TEMPLATE OUT\n";
        return 2;
    }
    const auto problems = tovrel::cli::TableDisagreements();
    for (const std::string& problem : problems) std::cerr << "tovrel-mkcompletion: " << problem << '\n';
    if (!problems.empty()) return 1;
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        std::cerr << "tovrel-mkcompletion: cannot read " << argv[1] << '\n';
        return 1;
    }
    try {
        const std::string script = tovrel::cli::BashCompletion(text.str());
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << script;
        out.close();
        if (!out) {
            std::cerr << "tovrel-mkcompletion: cannot write " << argv[2] << '\n';
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "tovrel-mkcompletion: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
