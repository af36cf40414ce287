#pragma once
// Pictures of the engine bay's parts.

// The engine picture by the type's class: 289 for V6 types, 290 for small V8s, 291 for the
// top engines and any type outside 0-7.
int EnginePictureId(int engineType);
// The manifold picture by kind; kind 0 shows a different picture on a V6.
int ManifoldPictureId(int manifoldKind, int engineType);
