#include "read_state.h"

#include "base/memory.h"

void KinemationSwitch::FreeText::operator()(char* text) const {
    krFree(text);
}

ParserState::ParserState() {
    readings.push_back(std::make_unique<ReadState>());
}

ParserState::ParserState(ParserState&&) noexcept = default;
ParserState& ParserState::operator=(ParserState&&) noexcept = default;
ParserState::~ParserState() = default;

ParserState& parserState() {
    static ParserState state;
    return state;
}

ReadState& readState() {
    return *parserState().readings.back();
}

void pushReadState() {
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
    return static_cast<int>(parserState().readings.size()) - 1;
}

void resetParserState() {
    parserState() = ParserState{};
}
