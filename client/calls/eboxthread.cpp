/*
 * Gives the chip's Run its own thread, without an event loop.
 */
#include "client/calls/eboxthread.h"

#include "interfaces/iquillon.h"

EBoxThread::EBoxThread(IQuillonObject* chip, QObject* parent)
    : QThread(parent)
    , m_chip(chip)
{
}

void EBoxThread::run()
{
    m_chip->Run();
}
