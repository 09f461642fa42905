/*
 * Lets a test exercise code that asks the user something: answers are queued beforehand and the
 * questions inspected afterwards. Each override first notes its question, then takes the front of
 * its own deque through one shared helper, so answers are used in the order queued, one per
 * question, and one kind of question never uses up another's script. Once a script runs out, later
 * questions of that kind get the fallback.
 */
#pragma once

#include "base/userchoices.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Answers the core's questions from scripts and records every question asked. An empty
// script answers Cancel (tables, types) and true (save-modified, writing without a type).
class ScriptedChoices : public UserChoices {
public:
    struct TableQuestion {
        std::uint16_t countWord;
        bool reading;
    };

    int SelectTable(std::uint16_t countWord, bool reading) override {
        tableQuestions.push_back({countWord, reading});
        return next(tableAnswers, TableChoiceCancel);
    }
    int ChooseTransmissionType(const std::vector<std::string>& displayTexts) override {
        typeQuestions.push_back(displayTexts);
        return next(typeAnswers, -1);
    }
    bool SaveModified(const std::string& title) override {
        saveQuestions.push_back(title);
        return next(saveAnswers, true);
    }

    bool WriteWithoutTransmissionType() override {
        ++noTypeQuestions;
        return next(noTypeAnswers, true);
    }
    // With no script the answer is true. Only the reason is kept; the first argument is dropped.
    bool LoadSuspectTable(int, const std::string& why) override {
        suspectQuestions.push_back(why);
        return next(suspectAnswers, true);
    }

    std::deque<int> tableAnswers;
    std::deque<bool> suspectAnswers;
    std::vector<std::string> suspectQuestions;
    std::deque<int> typeAnswers;
    std::deque<bool> saveAnswers;
    std::deque<bool> noTypeAnswers;
    int noTypeQuestions = 0;
    std::vector<TableQuestion> tableQuestions;
    std::vector<std::vector<std::string>> typeQuestions;
    std::vector<std::string> saveQuestions;

private:
    template <typename T> static T next(std::deque<T>& script, T fallback) {
        if (script.empty())
            return fallback;
        // Copied out before pop_front, which destroys the element that front refers to.
        const T answer = script.front();
        script.pop_front();
        return answer;
    }
};
