// Reads a tmux pane captured with its colours (capture-pane -p -e -N) back into cells, for the
// end-to-end tests: `panecells text WIDTH` prints the characters of each row, `panecells attrs
// WIDTH` prints each cell's colours as the PC numbers the game uses, two characters a cell:
// foreground 0 to F (bright by bold folded in), background 0 to 7; '-' for the terminal's
// default colour.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Pen {
    int foreground = -1;  // terminal colour number, -1 default
    int background = -1;
    bool bold = false;
    bool reverse = false;
};

struct Cell {
    std::string text = " ";
    Pen pen;
};

int pcColour(int terminal) {
    return (terminal & 8) | ((terminal & 1) << 2) | (terminal & 2) | ((terminal & 4) >> 2);
}

char hex(int value) { return "0123456789ABCDEF"[value & 15]; }

void applySgr(Pen& pen, const std::string& params) {
    std::vector<int> values;
    std::size_t start = 0;
    while (start <= params.size()) {
        std::size_t end = params.find_first_of(";:", start);
        if (end == std::string::npos) end = params.size();
        values.push_back(end > start ? std::atoi(params.substr(start, end - start).c_str()) : 0);
        start = end + 1;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        int v = values[i];
        if (v == 0) pen = Pen{};
        else if (v == 1) pen.bold = true;
        else if (v == 22) pen.bold = false;
        else if (v == 7) pen.reverse = true;
        else if (v == 27) pen.reverse = false;
        else if (v >= 30 && v <= 37) pen.foreground = v - 30;
        else if (v == 39) pen.foreground = -1;
        else if (v >= 40 && v <= 47) pen.background = v - 40;
        else if (v == 49) pen.background = -1;
        else if (v >= 90 && v <= 97) pen.foreground = v - 90 + 8;
        else if (v >= 100 && v <= 107) pen.background = v - 100 + 8;
        else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
            (v == 38 ? pen.foreground : pen.background) = values[i + 2];
            i += 2;
        } else if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
            i += 4;  // direct colour: not used by the game
        }
    }
}

std::vector<Cell> parseLine(const std::string& line, Pen& pen, std::size_t width) {
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < line.size();) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7e)) ++end;
            if (end < line.size() && line[end] == 'm')
                applySgr(pen, line.substr(i + 2, end - i - 2));
            i = end + 1;
            continue;
        }
        if (c == 0x1b) {  // a character-set switch and the like: two bytes
            i += 2;
            continue;
        }
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        cells.push_back(Cell{line.substr(i, length), pen});
        i += length;
    }
    while (cells.size() < width) cells.push_back(Cell{" ", pen});
    return cells;
}

std::string attributes(const Cell& cell) {
    int foreground = cell.pen.foreground;
    int background = cell.pen.background;
    if (cell.pen.reverse) std::swap(foreground, background);
    if (foreground >= 0 && foreground < 8 && cell.pen.bold) foreground += 8;
    std::string out;
    out += foreground < 0 ? '-' : foreground < 16 ? hex(pcColour(foreground)) : '?';
    out += background < 0 ? '-' : background < 16 ? hex(pcColour(background)) : '?';
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "text") != 0 && std::strcmp(argv[1], "attrs") != 0)) {
        std::fprintf(stderr, "usage: panecells text|attrs WIDTH < capture\n");
        return 2;
    }
    bool text = std::strcmp(argv[1], "text") == 0;
    auto width = static_cast<std::size_t>(std::atoi(argv[2]));
    Pen pen;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string out;
        for (const Cell& cell : parseLine(line, pen, width))
            out += text ? cell.text : attributes(cell);
        std::cout << out << '\n';
    }
    return 0;
}
