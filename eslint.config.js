// ESLint for the TypeScript and Vue code: the recommended rules of ESLint, typescript-eslint and
// eslint-plugin-vue; layout is Prettier's (eslint-config-prettier is not needed: no layout rules
// are turned on here).
import js from '@eslint/js'
import globals from 'globals'
import tseslint from 'typescript-eslint'
import vue from 'eslint-plugin-vue'

export default tseslint.config(
  { ignores: ['build/**', 'node_modules/**', 'dist/**', 'bench/**/results/**'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  ...vue.configs['flat/recommended'],
  {
    files: ['**/*.vue'],
    languageOptions: { parserOptions: { parser: tseslint.parser, extraFileExtensions: ['.vue'] } },
  },
  {
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    rules: {
      // Prettier owns the layout of templates as well.
      'vue/max-attributes-per-line': 'off',
      'vue/singleline-html-element-content-newline': 'off',
      'vue/multiline-html-element-content-newline': 'off',
      'vue/html-self-closing': 'off',
      'vue/html-indent': 'off',
      'vue/html-closing-bracket-newline': 'off',
      // Arguments and locals named with a leading underscore are unused on purpose.
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrors: 'none' }],
      // Screens hand a composable's state object down to their parts, which change its fields; a
      // prop itself is never reassigned.
      'vue/no-mutating-props': ['error', { shallowOnly: true }],
    },
  },
  {
    // The base widgets are always imported by path under these short names; no HTML element is
    // spelled like them in a template.
    files: ['interface/ui/widgets/*.vue'],
    rules: { 'vue/multi-word-component-names': 'off' },
  },
  {
    // Tests reach into the page and the sim's internals, which carry no types.
    files: ['**/*.test.ts', 'e2e/**', 'bench/**', 'interface/testing/**', 'sim/testing.ts'],
    rules: { '@typescript-eslint/no-explicit-any': 'off' },
  },
)
