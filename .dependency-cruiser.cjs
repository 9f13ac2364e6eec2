// The direction of imports in the interface, checked by `make test` and `make lint`:
//   shell -> screens -> shared pieces -> stores -> ui / core
// A screen is one page of the panel; a piece used by more than one screen lives in a folder named
// for what it is. sim is a separate program and never reaches into the client.
const screens = '(accounts|new-task|processor|settings|tasks|workbench)'
const shared = '(materials|publish-form|ai-templates|notifications|account-names)'
const base = '(ui|core|styles)'

module.exports = {
  forbidden: [
    {
      name: 'no-screen-imports-another',
      comment: 'A piece two screens need moves below the screens, into a folder named for what it is.',
      severity: 'error',
      from: { path: `^interface/${screens}/` },
      to: { path: `^interface/${screens}/`, pathNot: '^interface/$1/' },
    },
    {
      name: 'screens-below-shell',
      comment: 'Only the shell knows the pages, the routes and the window around them.',
      severity: 'error',
      from: { path: `^interface/(${screens.slice(1, -1)}|${shared.slice(1, -1)}|stores|${base.slice(1, -1)})/` },
      to: { path: '^interface/(shell/|main\\.ts$)' },
    },
    {
      name: 'shared-pieces-below-screens',
      comment: 'Shared pieces serve every screen, so they know none of them.',
      severity: 'error',
      from: { path: `^interface/(${shared.slice(1, -1)}|stores)/` },
      to: { path: `^interface/${screens}/` },
    },
    {
      name: 'stores-below-shared-pieces',
      comment: 'The records and stores of the server sit under everything that shows them.',
      severity: 'error',
      from: { path: '^interface/stores/' },
      to: { path: `^interface/${shared}/` },
    },
    {
      name: 'ui-and-core-know-no-feature',
      comment: 'Widgets and the connection to server and host are the same for every screen.',
      severity: 'error',
      from: { path: `^interface/${base}/` },
      to: { path: '^interface/', pathNot: `^interface/(${base.slice(1, -1)}|testing)/|^interface/env\\.d\\.ts$` },
    },
    {
      name: 'sim-never-imports-the-client',
      comment: 'sim stands in for the real server: it speaks only the wire format.',
      severity: 'error',
      from: { path: '^sim/' },
      to: { path: '^interface/' },
    },
    {
      name: 'no-test-helpers-in-the-program',
      comment: 'What tests use to drive the panel never ships.',
      severity: 'error',
      from: { path: '^interface/', pathNot: '(^interface/testing/|\\.test\\.ts$)' },
      to: { path: '(^interface/testing/|\\.test\\.ts$)' },
    },
    {
      name: 'no-circular',
      comment: 'A cycle makes two modules one module in disguise.',
      severity: 'error',
      from: { path: '^(interface|sim)/' },
      to: { circular: true },
    },
    {
      name: 'not-to-unresolvable',
      severity: 'error',
      from: {},
      to: { couldNotResolve: true },
    },
  ],
  options: {
    doNotFollow: { path: 'node_modules' },
    exclude: { path: '(^|/)node_modules/' },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: {
      exportsFields: ['exports'],
      conditionNames: ['import', 'require', 'node', 'default', 'types'],
      extensions: ['.ts', '.vue', '.js', '.mjs', '.json', '.d.ts'],
    },
  },
}
