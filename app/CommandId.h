#pragma once

namespace orbilon {

// The window's commands: 101 to 113 as they have always been, then those
// added since.
enum CommandId {
    idStepByStep = 101,
    idSlowTime = 102,
    idRealTime = 103,
    idTimeFactor3 = 104,
    idTimeFactor10 = 105,
    idTimeFactor30 = 106,
    idTimeFactor100 = 107,
    idMaximumSpeed = 108,
    idFps30 = 109,
    idFps60 = 110,
    idFps90 = 111,
    idStep = 112,
    idCapture = 113,
    idReset = 114,
    idSavePicture = 115,
    idShowContacts = 116,
    idShowSenses = 117,
    idKeys = 118,
    idAbout = 119,
    idQuit = 120,
    idPause = 121,
    idStepWhilePaused = 122,
    // Display > Lesion: the groups of inputs, then one clamp per listed
    // neuron, idClampNeuron + N for neuron N.
    idLesionEyes = 123,
    idLesionLeftEye = 124,
    idLesionRightEye = 125,
    idLesionTouch = 126,
    idLesionBody = 127,
    idClampNeuron = 128,
    idClampNeuronLast = 143,
    // Says how many neurons are not listed; never chosen.
    idNeuronsNotListed = 144,
    idOpenScene = 145,
    idOpenController = 146,
    idRecord = 147,
    idStopRecording = 148,
};

}  // namespace orbilon
