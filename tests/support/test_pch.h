#pragma once
// Precompiled once for every test executable: Qt Test pulls in the whole of Qt Core, which
// otherwise dominates each suite's compile.
#include "pch.h"

#include <QtTest>

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include "support/test_suite.h"
