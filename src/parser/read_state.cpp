/*
 * Keeps the process-wide ParserState and its stack of readings: the bottom ReadState is made on
 * first ask, pushes go above it and pops never remove it.
 */
#include "read_state.h"

#include "base/memory.h"

void KinemationSwitch::FreeText::operator()(char* text) const {
    krFree(text);
}

constinit ParserState ParserState::process;

ParserState::ParserState(ParserState&&) noexcept = default;
ParserState& ParserState::operator=(ParserState&&) noexcept = default;
ParserState::~ParserState() = default;

ReadState& bottomReadState() {
    std::vector<std::unique_ptr<ReadState>>& readings = parserState().readings;
    if (readings.empty())
        readings.push_back(std::make_unique<ReadState>());
    return *readings.front();
}

void pushReadState() {
    // The bottom is made first, so a push on an empty stack leaves two entries and the new reading
    // is never taken for the bottom.
    bottomReadState();
    parserState().readings.push_back(std::make_unique<ReadState>());
}

bool popReadState() {
    std::vector<std::unique_ptr<ReadState>>& readings = parserState().readings;
    if (readings.size() <= 1)
        return false;
    readings.pop_back();
    return true;
}

int readStateDepth() {
    const std::size_t readings = parserState().readings.size();
    return readings > 1 ? static_cast<int>(readings) - 1 : 0;
}

void resetParserState() {
    parserState() = ParserState{};
}
