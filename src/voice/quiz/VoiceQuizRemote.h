#pragma once

class MprisPlayer;
class VoiceQuizEngine;

// Makes `remote` the quiz's remote: its commands drive the engine, each as a job of its own on the
// UI thread (dropped once either is gone), its volume is the quiz's, and it shows what the engine
// says is playing.
void connectRemote(VoiceQuizEngine &engine, MprisPlayer &remote);
