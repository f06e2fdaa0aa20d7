/*
 * Describes four visual components to the type registry, pairing each field's name with the member
 * it stands for. The components hold the defaults themselves; this code only lists which members
 * are exposed.
 */
#include "engine/visual/internal/VisualTypes.h"

#include "engine/anim/Animator.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/visual/BlobShadow.h"
#include "engine/visual/ParticleEmitter.h"
#include "engine/visual/PrimitiveMesh.h"
#include "engine/visual/TrackLook.h"

namespace engine {

void RegisterVisualTypes(TypeRegistry& registry) {
  // `shape` is a ShapeName, a wrapper with its own from_json, so the field is written as a shape's
  // name and not as an enum number.
  registry.Add(DescribeComponent<PrimitiveMesh>("PrimitiveMesh", Field("shape", &PrimitiveMesh::shape),
                                                Field("color", &PrimitiveMesh::color),
                                                Field("unlit", &PrimitiveMesh::unlit)));
  registry.Add(DescribeComponent<BlobShadow>("BlobShadow", Field("radius", &BlobShadow::radius),
                                             Field("opacity", &BlobShadow::opacity),
                                             Field("fadeHeight", &BlobShadow::fadeHeight)));
  // Only the settings are listed. The live particles, generator and emission clock sit in the
  // private Runtime and are not described. `look` is a wrapper like `shape`, and its from_json
  // refuses names other than the two it knows.
  registry.Add(DescribeComponent<ParticleEmitter>(
      "ParticleEmitter", Field("burst", &ParticleEmitter::burst), Field("rate", &ParticleEmitter::rate),
      Field("duration", &ParticleEmitter::duration), Field("delay", &ParticleEmitter::delay),
      Field("lifetime", &ParticleEmitter::lifetime), Field("minSpeed", &ParticleEmitter::minSpeed),
      Field("maxSpeed", &ParticleEmitter::maxSpeed), Field("direction", &ParticleEmitter::direction),
      Field("spread", &ParticleEmitter::spread), Field("gravity", &ParticleEmitter::gravity),
      Field("drag", &ParticleEmitter::drag), Field("size", &ParticleEmitter::size),
      Field("spin", &ParticleEmitter::spin), Field("colors", &ParticleEmitter::colors),
      Field("look", &ParticleEmitter::look), Field("maxParticles", &ParticleEmitter::maxParticles)));
  // A new TrackLook member needs its own entry here to be described.
  registry.Add(DescribeComponent<TrackLook>(
      "TrackLook", Field("width", &TrackLook::width), Field("edgeWidth", &TrackLook::edgeWidth),
      Field("edgeHeight", &TrackLook::edgeHeight), Field("lanes", &TrackLook::lanes),
      Field("thickness", &TrackLook::thickness), Field("surfaceColor", &TrackLook::surfaceColor),
      Field("edgeColor", &TrackLook::edgeColor), Field("markColor", &TrackLook::markColor)));
}

}  // namespace engine
