// Prints the reference Material 3 tonal-spot schemes for the given seeds as JSON:
//   node material_scheme_reference.mjs <node_modules folder> light=#2563EB dark=#60A5FA
// Output: {"light": {"primary": "#RRGGBB", ...}, "dark": {...}}; the C++ theme test compares role by role.
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [modules, ...requests] = process.argv.slice(2);
const entry = path.join(modules, '@material/material-color-utilities/index.js');
const mcu = await import(pathToFileURL(entry).href);
const { Hct, SchemeTonalSpot, MaterialDynamicColors, argbFromHex, hexFromArgb } = mcu;

const roles = [
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer',
  'primaryFixed', 'primaryFixedDim', 'onPrimaryFixed', 'onPrimaryFixedVariant',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'secondaryFixed', 'secondaryFixedDim', 'onSecondaryFixed', 'onSecondaryFixedVariant',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
  'tertiaryFixed', 'tertiaryFixedDim', 'onTertiaryFixed', 'onTertiaryFixedVariant',
  'error', 'onError', 'errorContainer', 'onErrorContainer',
  'surface', 'onSurface', 'surfaceDim', 'surfaceBright',
  'surfaceContainerLowest', 'surfaceContainerLow', 'surfaceContainer',
  'surfaceContainerHigh', 'surfaceContainerHighest', 'surfaceVariant', 'onSurfaceVariant',
  'outline', 'outlineVariant', 'shadow', 'scrim',
  'inverseSurface', 'inverseOnSurface', 'inversePrimary', 'surfaceTint',
];

const out = {};
for (const request of requests) {
  const [name, hex] = request.split('=');
  const scheme = new SchemeTonalSpot(Hct.fromInt(argbFromHex(hex)), name === 'dark', 0.0);
  const values = {};
  for (const role of roles) values[role] = hexFromArgb(MaterialDynamicColors[role].getArgb(scheme)).toUpperCase();
  out[name] = values;
}
process.stdout.write(JSON.stringify(out, null, 1) + '\n');
