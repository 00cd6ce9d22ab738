/*
 * Reads a whole module into memory, checks that it is 64-bit ELF, then scans the section headers
 * for the dynamic symbol table and collects the names of its undefined entries. Headers and
 * symbols are copied out of the byte buffer, so their offsets need no particular alignment. On
 * failure the result is false and the error text starts with the path.
 */
#include "module_imports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace bench {

bool importedSymbols(const std::string& path, std::vector<std::string>& names, std::string& error) {
    names.clear();
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    if (bytes.size() < sizeof(header)) {
        error = path + ": cannot read";
        return false;
    }
    std::memcpy(&header, bytes.data(), sizeof(header));
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        error = path + ": not a 64-bit ELF module";
        return false;
    }
    auto section = [&](size_t i, Elf64_Shdr& s) {
        const size_t at = header.e_shoff + i * sizeof(Elf64_Shdr);
        if (at + sizeof(s) > bytes.size()) return false;
        std::memcpy(&s, bytes.data() + at, sizeof(s));
        return true;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr symbols, strings;
        if (!section(i, symbols) || symbols.sh_type != SHT_DYNSYM) continue;
        // In a dynamic symbol section, sh_link is the index of the string table that holds its
        // names.
        if (!section(symbols.sh_link, strings) || symbols.sh_offset + symbols.sh_size > bytes.size() ||
            strings.sh_offset + strings.sh_size > bytes.size()) {
            error = path + ": damaged symbol table";
            return false;
        }
        // Steps over whole entries only: with 24-byte entries, a 60-byte table yields those at 0
        // and 24.
        for (size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size;
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, bytes.data() + at, sizeof(sym));
            if (sym.st_shndx != SHN_UNDEF || sym.st_name == 0 || sym.st_name >= strings.sh_size) continue;
            const char* name = bytes.data() + strings.sh_offset + sym.st_name;
            // The length is capped at the table's end, in case the last name has no terminator.
            names.emplace_back(name, strnlen(name, strings.sh_size - sym.st_name));
        }
        return true;
    }
    error = path + ": no dynamic symbol table";
    return false;
}

}  // namespace bench
