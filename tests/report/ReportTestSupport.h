#pragma once
// A generated project for the report tests: every action type on several keys and events of a
// model 2 keypad (which takes every port), names with Latin-1 letters, commas, quotes and a
// control byte, two RS232 line settings on one port, loops to other keypads.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

#include "model/ActionTexts.h"
#include "model/Configuration.h"

namespace qz::reporttest {

inline Configuration GeneratedProject(int id = 7) {
    Configuration config;
    config.deviceModel = 2;
    config.LayoutKeys(2);
    config.ApplyModelAndPort(2, 0);
    config.idNumber = id;
    config.keys[0].keyName = "Caf\xe9";
    config.keys[1].keyName = "A,\"b\"";
    config.keys[2].keyName = std::string("X\x01Y");
    config.keys[3].keyName = "LongName";
    config.keys[0].keyGroup = 2;
    config.keys[0].ledBrightness = 5;
    int n = 0;
    for (int key = 0; key < 6; ++key) {
        for (int sub = 0; sub < 2; ++sub) {
            const int slot = config.AddEvent(key, kFamilyKey, sub, 0);
            Rs232Action rs;
            rs.eventName = "Proj, \"on\" " + std::to_string(n);
            rs.port = key % 3;
            rs.baudRate = key == 1 && sub == 1 ? "19200" : "9600";
            rs.data = "PWR ON, now";
            config.AddAction(key, slot, rs.ToActionText());
            IrAction ir;
            ir.libName = "TV\xe9";
            ir.function = "F" + std::to_string(key);
            ir.port = (key + 1) % 3;
            ir.code = std::string(198, 'a');
            config.AddAction(key, slot, ir.ToActionText());
            config.AddAction(key, slot, IoAction{"Door", key % 3, 1, 1}.ToActionText());
            config.AddAction(key, slot, RelayAction{key % 2, sub}.ToActionText());
            DelayAction delay;
            config.AddAction(key, slot, delay.ToActionText());
            config.AddAction(key, slot, CompareAction{"Ack", 2, 0, 0, 1, "OK"}.ToActionText());
            LedAction led;
            config.AddAction(key, slot, led.ToActionText());
            PageAction page;
            page.eventName = "Menu";
            config.AddAction(key, slot, page.ToActionText());
            LoopAction loop;
            loop.eventName = "Hall";
            loop.id = 3 + key;
            loop.keyNo = 1 + sub;
            config.AddAction(key, slot, loop.ToActionText());
            ToggleAction toggle;
            config.AddAction(key, slot, toggle.ToActionText());
            ++n;
        }
    }
    // An event without actions and one of an input line.
    config.AddEvent(10, kFamilyVirtual, 0, 0);
    config.AddAction(32, config.AddEvent(32, kFamilyIoLow, 1, 0), RelayAction{1, 0}.ToActionText());
    return config;
}

// Whitespace-free text: what a page layout may break or join is left out of a comparison.
inline QString Squeezed(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace()) {
            out += c;
        }
    }
    return out;
}

} // namespace qz::reporttest
